#pragma once

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

// The three lines of business and the words each goes by on the wire.
enum class Line { Health, Od, Mact };

struct LineNames {
    Line line;
    const char *path;    // "/api/fetch-open-<path>", "/api/update-form-<path>" ...
    const char *logPath; // "/api/logs/<logPath>"
    const char *claimOf; // "HEALTH", "MOTOR", "MACT"
};

const std::array<LineNames, 3> &allLines();
const LineNames &namesOf(Line line);
// "HEALTH"/"health", "MOTOR"/"OD"/"motor", "MACT"/"TPP"/"tpp", or a case type.
std::optional<Line> lineFromWord(const std::string &word);

struct Account {
    std::string password;
    Json profile; // the "user" object of the sign-in answer, without the password
};

// Everything the backend knows, in memory. Not thread-safe by itself: the
// routes hold mutex() for the whole of each request.
class Store {
public:
    Store(std::filesystem::path stateDir, std::string appointmentToken);

    std::mutex &mutex() { return m_mutex; }

    // Loading; problems with single entries are skipped and reported in `warnings`.
    void loadDemoData(const Json &data, std::vector<std::string> &warnings);
    void loadClaims(const Json &file, std::vector<std::string> &warnings);
    // Activity-log rows and appointments from the loaded claims, and the demo
    // case files (written once into the state folder).
    void seed(const Json &data, std::vector<std::string> &warnings);

    // Accounts and tokens.
    Account *account(const std::string &username);
    Account &addAccount(Account account);
    std::string issueToken(const std::string &username);
    const Account *accountForToken(const std::string &token);
    // Forgets the tokens of `username` (of everybody when empty), as a
    // backend does when sessions expire; their next request answers 401.
    std::size_t expireTokens(const std::string &username);
    const std::string &appointmentToken() const { return m_appointmentToken; }

    // Claims, open and closed together; `case_open` tells them apart.
    std::vector<Json> &claims(Line line) { return m_claims[index(line)]; }
    Json *findClaim(Line line, const std::string &claimNo);
    std::optional<std::pair<Line, Json *>> findClaimAnyLine(const std::string &claimNo);
    static bool isOpen(const Json &claim);
    static std::string textOf(const Json &claim, const char *key);

    Json &investigators() { return m_investigators; }

    // The claim's appointment objects; none for a claim nobody made any for.
    Json appointmentsOf(const std::string &claimNo) const;

    void log(Line line, const std::string &claimNo, const std::string &event, const std::string &message,
             const std::string &detail, const QDateTime &when = QDateTime::currentDateTime());
    Json logRows(Line line) const; // newest first

    // <state>/case_files/<company>/<case type>/<claim number>, each a safe segment;
    // a blank company: <state>/case_files_without_company/<case type>/<claim number>.
    std::filesystem::path caseFileDir(const std::string &company, const std::string &caseType,
                                      const std::string &claimNo) const;
    // The path the file list answers with, relative to the state folder.
    std::string publicPath(const std::filesystem::path &file) const;
    const std::filesystem::path &stateDir() const { return m_stateDir; }

private:
    struct LogEntry {
        QDateTime when;
        Json row;
    };

    static std::size_t index(Line line) { return static_cast<std::size_t>(line); }
    void seedClaimActivity(Line line, const Json &claim);
    void seedCaseFiles(const Json &data, std::vector<std::string> &warnings);

    std::mutex m_mutex;
    std::filesystem::path m_stateDir;
    std::string m_appointmentToken;
    std::vector<Account> m_accounts;
    std::map<std::string, std::string> m_tokens; // token -> user name
    std::array<std::vector<Json>, 3> m_claims;
    Json m_investigators = Json::array();
    std::map<std::string, std::vector<Json>> m_appointments; // claim number -> appointment objects
    std::array<std::vector<LogEntry>, 3> m_logs;
};

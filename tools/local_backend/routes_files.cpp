// Case files (list, one file, all as a ZIP, upload) and the generated letters,
// which are stored with the claim's case files.
#include "documents.h"
#include "router.h"
#include "text_util.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The three request values that pick a claim's case-file folder through Store::caseFileDir; the
// company comes from presentParam and may be blank, the case type and claim number come from
// requiredParam.
struct CaseKey {
    std::string company;
    std::string caseType;
    std::string claimNo;
};

// The client sends a claim without a company with `company_name` blank; such
// a claim's files live in a folder of their own.
CaseKey caseKey(const httplib::Request &req)
{
    return {presentParam(req, "company_name"), requiredParam(req, "case_type"), requiredParam(req, "claim_number")};
}

// Collects only regular files directly inside the folder, so subfolders are left out. The list is
// sorted by path so listings and ZIP entries keep a stable order. The error_code overload turns a
// missing folder into an empty list instead of an exception.
std::vector<fs::path> filesIn(const fs::path &folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the whole file as raw bytes into one string and throws when the file cannot be opened.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Creates the parent folders first so the first file written for a claim still lands. An existing
// file at the path is truncated; callers that must keep old files pass a path from freePath.
void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Uploads never overwrite: a second "Claim 12.pdf" becomes "Claim 12 (1).pdf".
fs::path freePath(const fs::path &folder, const std::string &name)
{
    // Only existence is checked, and numbering restarts at 1 on every call. A name without an
    // extension, such as "notes", becomes "notes (1)".
    fs::path candidate = folder / name;
    const std::string stem = fs::path(name).stem().string();
    const std::string extension = fs::path(name).extension().string();
    for (int i = 1; fs::exists(candidate); ++i)
        candidate = folder / (stem + " (" + std::to_string(i) + ")" + extension);
    return candidate;
}

// The download name goes through safeSegment before it is placed inside the quoted header value.
void replyFile(httplib::Response &res, const std::string &bytes, const std::string &contentType, const std::string &name)
{
    res.status = 200;
    res.set_header("Content-Disposition", "attachment; filename=\"" + text_util::safeSegment(name) + "\"");
    res.set_content(bytes, contentType);
}

// Turns a body key into a field label by making each underscore a space and uppercasing only the
// first letter of each word, so "insured_name" becomes "Insured Name" and "claim__no" becomes
// "Claim  No" with two spaces.
std::string humanised(const std::string &key)
{
    std::string out;
    bool startOfWord = true;
    for (const char c : key) {
        if (c == '_') {
            out += ' ';
            startOfWord = true;
        } else {
            out += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            startOfWord = false;
        }
    }
    return out;
}

// Writes a letter for the claim into its case files and answers where it went.
void generate(Store &store, const httplib::Request &req, httplib::Response &res, const std::string &title)
{
    const CaseKey key = caseKey(req);
    const Json body = objectBody(req);
    // The claim must exist on some line; otherwise the 404 is thrown before any file is written.
    const auto found = store.findClaimAnyLine(key.claimNo);
    if (!found)
        throw HttpError(404, "Claim not found: " + key.claimNo);

    // The three fixed fields come first, then every body key except claim_number. Non-string
    // values are written as JSON text, so 3 becomes "3" and true becomes "true".
    std::vector<documents::Field> fields = {{"Claim Number", key.claimNo}, {"Company", key.company}, {"Case Type", key.caseType}};
    for (const auto &[name, value] : body.items()) {
        if (name != "claim_number")
            fields.emplace_back(humanised(name), value.is_string() ? value.get<std::string>() : value.dump());
    }
    const QDateTime now = QDateTime::currentDateTime();
    const std::string bytes = documents::docx(title, "Generated on " + text_util::dayText(now) + " at " + text_util::clockText(now), fields);
    // The folder comes from the request's company and case type, not from the stored claim.
    // freePath keeps earlier copies, so generating twice gives "Form 134.docx" and then "Form 134
    // (1).docx".
    const fs::path file = freePath(store.caseFileDir(key.company, key.caseType, key.claimNo), title + ".docx");
    writeFile(file, bytes);

    const std::string path = store.publicPath(file);
    // Logged under the line where the claim was found, with the same event name that seeding uses
    // for received documents.
    store.log(found->first, key.claimNo, "document_completed", title + " status updated to Recieved",
              title + " generated for claim " + key.claimNo, now);
    replyJson(res, 200, {{"success", true}, {"message", title + " generated at " + path}, {"file_path", path}});
}

} // namespace

void addFileRoutes(Router &router)
{
    // Every route captures this Store by reference, so the Store must outlive the router's
    // handlers.
    Store &store = router.store();

    // Returns each file's bare name and its path relative to the state folder; a claim with no
    // folder yields an empty list.
    router.get("/api/get-uploaded-files-list", Access::Token, [&store](const auto &req, auto &res, const Caller &) {
        const CaseKey key = caseKey(req);
        Json files = Json::array();
        for (const fs::path &file : filesIn(store.caseFileDir(key.company, key.caseType, key.claimNo)))
            files.push_back({{"file_name", file.filename().string()}, {"file_path", store.publicPath(file)}});
        replyJson(res, 200, {{"success", true}, {"files", files}});
    });

    router.get("/api/get-case-files", Access::Token, [&store](const auto &req, auto &res, const Caller &) {
        const CaseKey key = caseKey(req);
        // The name is passed through safeSegment before it is joined to the folder, and the 404
        // also covers folders and missing entries.
        const std::string name = text_util::safeSegment(requiredParam(req, "file_name"));
        const fs::path file = store.caseFileDir(key.company, key.caseType, key.claimNo) / name;
        if (!fs::is_regular_file(file))
            throw HttpError(404, "File not found: " + name);
        replyFile(res, readFile(file), documents::contentTypeFor(name), name);
    });

    // Every file is read into memory before zipping; an empty or missing folder gives a 404
    // instead of an empty archive.
    router.get("/api/get-bulk-case-files", Access::Token, [&store](const auto &req, auto &res, const Caller &) {
        const CaseKey key = caseKey(req);
        std::vector<documents::Entry> entries;
        for (const fs::path &file : filesIn(store.caseFileDir(key.company, key.caseType, key.claimNo)))
            entries.emplace_back(file.filename().string(), readFile(file));
        if (entries.empty())
            throw HttpError(404, "No files found for claim " + key.claimNo);
        replyFile(res, documents::zip(entries), "application/zip", key.claimNo + "_files.zip");
    });

    router.post("/api/upload-case-files", Access::Token, [&store](const auto &req, auto &res, const Caller &) {
        const CaseKey key = caseKey(req);
        if (!req.is_multipart_form_data())
            throw HttpError(400, "Expected a multipart/form-data upload");
        const fs::path folder = store.caseFileDir(key.company, key.caseType, key.claimNo);
        Json saved = Json::array();
        // Each stored part gets a sanitised name (falling back to "Attached_Files") and a free
        // path, so uploads with the same name all survive.
        for (const auto &[field, part] : req.files) {
            if (field != "files")
                continue; // the "filename" text field names nothing we store
            const fs::path file = freePath(folder, text_util::safeSegment(part.filename, "Attached_Files"));
            writeFile(file, part.content);
            saved.push_back(file.filename().string());
        }
        if (saved.empty())
            throw HttpError(400, "No files uploaded");
        // Files for a claim number that no line knows are still saved but not logged. The replace
        // handler keeps dump from throwing on file names that are not valid UTF-8.
        if (const auto found = store.findClaimAnyLine(key.claimNo))
            store.log(found->first, key.claimNo, "files_uploaded", std::to_string(saved.size()) + " file(s) uploaded",
                      "Files: " + saved.dump(-1, ' ', false, Json::error_handler_t::replace));
        replyJson(res, 200, {{"success", true}, {"message", std::to_string(saved.size()) + " file(s) saved successfully"},
                             {"files", saved}});
    });

    const std::vector<std::pair<std::string, std::string>> letters = {
        {"/api/generate-oral-report", "Oral Report"},
        {"/api/generate-reminder-letter", "Reminder Letter"},
        {"/api/generate-form-134", "Form 134"},
        {"/api/generate-rti-application-rto", "RTI Application - RTO"},
        {"/api/generate-rti-application-police", "RTI Application - Police"},
        {"/api/generate-rti-application-hospital", "RTI Application - Hospital"},
    };
    // title is captured by value because the structured binding refers into the local vector,
    // which is gone once this function returns.
    for (const auto &[path, title] : letters) {
        router.post(path, Access::Token, [&store, title](const auto &req, auto &res, const Caller &) {
            generate(store, req, res, title);
        });
    }
}

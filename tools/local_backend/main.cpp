// A small stateful backend that speaks the claims client's REST/JSON API from
// demo data, so the app runs end to end on one machine. A demo tool, not a
// server to deploy: state lives in memory and uploads in a state folder.
#include "demo_dates.h"
#include "router.h"

#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

// Command-line settings with their defaults; parseOptions fills them and main reads them once,
// before any thread starts. An empty dataFile, claimsFile or stateDir means that input was not
// given.
struct Options {
    int port = 8080;
    std::string dataFile;
    std::string claimsFile;
    std::string stateDir;
    std::string updatesDir;
    // Handed to the Store; authorize compares the bearer token of AppointmentToken routes with
    // store.appointmentToken().
    std::string appointmentToken = "local-appointment-token";
    bool quiet = false;
    // Move the demo's days so its reference day becomes today.
    bool shiftDates = false;
    // Open claims added to each line, for trying big lists.
    int generateOpenClaims = 0;
    // Comments added to the first open claim of a line, for trying a long history.
    std::vector<std::pair<std::string, int>> commentHistories;
    // Passed to the Router, which applies it to every answer, errors included; --no-compression
    // sets it to off.
    BodyCompression compression = BodyCompression::fast;
};

// Printed for --help and after any option error.
const char *const usage =
    "Usage: velmo_local_backend [--port N] [--data demo_data.json] [--claims demo_claims.json]\n"
    "                           [--state-dir DIR] [--appointment-token TOKEN] [--updates-dir DIR] [--quiet]\n"
    "                           [--shift-dates] [--generate-open-claims N] [--comment-history LINE:N]\n"
    "                           [--no-compression]\n"
    "  --port 0 picks a free port. Without --state-dir a temporary folder is used and removed at exit.\n"
    "  --updates-dir defaults to the folder \"updates\" next to the data file.\n"
    "  Answers are gzipped at the fastest level for clients that accept it; --no-compression sends them plain.\n";

// The whole number `text` holds, when it lies from `low` to `high`.
std::optional<int> numberIn(const std::string &text, int low, int high)
{
    // std::stoi skips leading blanks, takes a sign and stops at the first non-digit. Comparing
    // `used` with the length rejects trailing text, so "80x" fails where stoi alone would give 80.
    std::size_t used = 0;
    int number = -1;
    try {
        // stoi throws invalid_argument for "abc" or "" and out_of_range for values beyond int;
        // both become nullopt below.
        number = std::stoi(text, &used);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // Example: "8080" with 0..65535 gives used 4 and 8080; "99999" parses but lies above 65535, so
    // the answer is nullopt.
    if (used != text.size() || number < low || number > high)
        return std::nullopt;
    return number;
}

// Options that take no value are handled first. Every other name, known or not, takes the next
// argument, so an unknown last option reports "missing value" rather than "unknown option". Errors
// throw runtime_error, which main turns into exit code 2 and the usage text; --help exits 0 at
// once.
Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::cout << usage;
            std::exit(0);
        }
        if (name == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (name == "--no-compression") {
            options.compression = BodyCompression::off;
            continue;
        }
        if (name == "--shift-dates") {
            options.shiftDates = true;
            continue;
        }
        if (i + 1 >= argc)
            throw std::runtime_error("missing value after " + name);
        const std::string value = argv[++i];
        if (name == "--port") {
            const std::optional<int> port = numberIn(value, 0, 65535);
            if (!port)
                throw std::runtime_error("--port needs a number from 0 to 65535, not \"" + value + "\"");
            options.port = *port;
        } else if (name == "--data") {
            options.dataFile = value;
        } else if (name == "--claims") {
            options.claimsFile = value;
        } else if (name == "--state-dir") {
            options.stateDir = value;
        } else if (name == "--updates-dir") {
            options.updatesDir = value;
        } else if (name == "--appointment-token") {
            options.appointmentToken = value;
        } else if (name == "--generate-open-claims") {
            const std::optional<int> count = numberIn(value, 0, 1000000);
            if (!count)
                throw std::runtime_error("--generate-open-claims needs a number from 0 to 1000000, not \"" + value + "\"");
            options.generateOpenClaims = *count;
        } else if (name == "--comment-history") {
            // Example: "od:50" finds the colon at 2 and gives line "od", count 50. Without a colon
            // the count is nullopt, and "health:" fails because numberIn("") is nullopt. The
            // option may repeat; each pair is kept in order.
            const std::size_t colon = value.find(':');
            const std::string line = value.substr(0, colon);
            const std::optional<int> count =
                colon == std::string::npos ? std::nullopt : numberIn(value.substr(colon + 1), 0, 100000);
            if ((line != "health" && line != "od" && line != "mact") || !count)
                throw std::runtime_error("--comment-history needs LINE:N, a line (health, od or mact) and a number "
                                         "from 0 to 100000, not \"" + value + "\"");
            options.commentHistories.emplace_back(line, *count);
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    // Example: --data data/demo_data.json gives "data/updates". A bare "demo_data.json" has an
    // empty parent, which gives "updates" relative to the working folder. With neither option the
    // value stays empty, and the update route then answers 404 for every name.
    if (options.updatesDir.empty() && !options.dataFile.empty())
        options.updatesDir = (std::filesystem::path(options.dataFile).parent_path() / "updates").string();
    return options;
}

// Both a file that will not open and a parse error become runtime_error naming the file; main
// reports it and exits with 1.
Json readJsonFile(const std::string &path, const char *what)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot open the ") + what + " file " + path);
    try {
        return Json::parse(in);
    } catch (const Json::parse_error &error) {
        throw std::runtime_error(std::string("the ") + what + " file " + path + " is not valid JSON: " + error.what());
    }
}

void configure(httplib::Server &server, bool quiet)
{
    // Connections are served by 16 worker threads. Router::wrap makes every handler take the store
    // mutex, so route bodies still run one at a time.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // SO_REUSEADDR alone: the library's default SO_REUSEPORT would let a second
    // backend share a busy port silently instead of failing to start.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // 512 * 1024 * 1024 = 536870912 bytes; the library refuses larger bodies before any route
    // runs.
    server.set_payload_max_length(512u * 1024u * 1024u);

    // Error statuses with no body, such as a path no route matches, get the same JSON shape as
    // route errors. Example: GET /x answers 404 with "Not found: GET /x". Answers a route already
    // filled are left as they are.
    httplib::Server::HandlerWithResponse errorHandler = [](const httplib::Request &req, httplib::Response &res) {
        if (body_encoding::hasBody(res))
            return httplib::Server::HandlerResponse::Unhandled; // a route's own JSON answer
        const std::string message = res.status == 404 ? "Not found: " + req.method + " " + req.path : "Request failed";
        replyJson(res, res.status, {{"success", false}, {"message", message}});
        return httplib::Server::HandlerResponse::Handled;
    };
    server.set_error_handler(errorHandler);
    // Catches only what escapes outside Router::wrap, which handles std::exception itself; no
    // detail from the exception is sent.
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        replyJson(res, 500, {{"success", false}, {"message", "Internal server error"}});
    });
    if (!quiet) {
        // Paths only: the password change carries its passwords in the query.
        server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            // The logger runs on pool threads; the static mutex keeps their lines from
            // interleaving.
            static std::mutex outputMutex;
            std::lock_guard lock(outputMutex);
            std::cout << req.method << ' ' << req.path << " -> " << res.status << std::endl;
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Exit codes: 2 for bad options, 1 for any startup failure after parsing, 0 after a signalled
    // stop.
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "velmo_local_backend: " << error.what() << "\n" << usage;
        return 2;
    }

    // Signals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the pool and the listener thread exist, so both signals stay pending for
    // sigwait instead of ending the process at once or landing on a worker thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared at this scope so the folder lives until main returns; its destructor removes it at
    // exit.
    QTemporaryDir temporaryState;
    std::filesystem::path stateDir = options.stateDir;
    if (stateDir.empty()) {
        if (!temporaryState.isValid()) {
            std::cerr << "velmo_local_backend: cannot create a temporary state folder\n";
            return 1;
        }
        stateDir = temporaryState.path().toStdString();
    }

    // The state folder is created inside the try below; create_directories does nothing when the
    // folder already exists.
    Store store(stateDir, options.appointmentToken);
    try {
        std::filesystem::create_directories(stateDir);
        std::vector<std::string> warnings;
        // A data or claims file that was not given becomes an empty object and a warning, so the
        // backend still starts.
        Json data = Json::object();
        if (!options.dataFile.empty())
            data = readJsonFile(options.dataFile, "data");
        else
            warnings.emplace_back("no --data file: there are no users to sign in with");
        Json claims = Json::object();
        if (!options.claimsFile.empty())
            claims = readJsonFile(options.claimsFile, "claims");
        else
            warnings.emplace_back("no --claims file: the claim lists start empty");
        if (options.shiftDates) {
            // Every day of the demo moves alike, so the TAT bands stay spread.
            if (const auto reference = demo_dates::referenceDate(claims)) {
                // QDate::daysTo is positive when today lies after the reference day. Example: a
                // reference day 10 days back gives 10, and every date in both files moves 10 days
                // forward.
                const std::int64_t days = reference->daysTo(QDate::currentDate());
                demo_dates::shift(data, days);
                demo_dates::shift(claims, days);
                std::cout << "Demo dates moved by " << days << " days" << std::endl;
            } else {
                warnings.emplace_back("--shift-dates: the claims file has no \"reference_date\"; dates kept");
            }
        }
        // Runs after the shift and is dated from today, so generated claims are not moved a second
        // time.
        demo_dates::generateOpenClaims(claims, options.generateOpenClaims, QDate::currentDate());
        for (const auto &[line, count] : options.commentHistories) {
            if (const auto claimNo = demo_dates::lengthenCommentHistory(claims, line, count, QDateTime::currentDateTime()))
                std::cout << "Comment history of " << count << " comments on " << *claimNo << std::endl;
            else
                warnings.emplace_back("--comment-history: the line " + line + " has no open claim");
        }
        // Warnings from every step are gathered and printed together after loading; any exception
        // in these steps ends with exit code 1.
        store.loadDemoData(data, warnings);
        store.loadClaims(claims, warnings);
        store.seed(data, warnings);
        for (const std::string &warning : warnings)
            std::cerr << "velmo_local_backend: warning: " << warning << '\n';
    } catch (const std::exception &error) {
        std::cerr << "velmo_local_backend: " << error.what() << '\n';
        return 1;
    }

    httplib::Server server;
    configure(server, options.quiet);
    // Each add*Routes call registers its handlers on the server through the router, which lives on
    // main's stack until return, so the handlers may keep pointers to it and to the store.
    Router router(server, store, options.compression);
    addAuthRoutes(router);
    addClaimRoutes(router);
    addFileRoutes(router);
    addActivityRoutes(router, options.updatesDir);

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        // -1 lets one check below cover both ways of binding; the message shows the requested
        // port, 0 when any port was asked for.
        port = -1;
    }
    if (port <= 0) {
        std::cerr << "velmo_local_backend: cannot listen on 127.0.0.1:" << options.port << '\n';
        return 1;
    }

    // listen_after_bind blocks until server.stop() or a failure. Because every thread blocks
    // SIGTERM, the kill only leaves it pending, and sigwait picks it up.
    std::thread listener([&server] {
        server.listen_after_bind();
        // A listener that ends by itself wakes the main thread as a stop would.
        kill(getpid(), SIGTERM);
    });
    std::cout << "Local backend listening on http://127.0.0.1:" << port << std::endl;

    int received = 0;
    // Returns on SIGINT or SIGTERM. stop() makes listen_after_bind return and join waits for the
    // listener. The listener's own SIGTERM after such a stop stays blocked and pending until main
    // returns.
    sigwait(&stopSignals, &received);
    server.stop();
    listener.join();
    std::cout << "Local backend stopped" << std::endl;
    return 0;
}

// Activity logs, appointments and the update feed.
#include "documents.h"
#include "router.h"
#include "text_util.h"

#include <fstream>
#include <sstream>

void addActivityRoutes(Router &router, const std::string &updatesDir)
{
    Store &store = router.store();

    for (const auto &names : allLines()) {
        const Line line = names.line;
        router.get(std::string("/api/logs/") + names.logPath, Access::Token, [&store, line](const auto &, auto &res, const Caller &) {
            replyJson(res, 200, {{"success", true}, {"logs", store.logRows(line)}});
        });
    }

    // Appointments are found by claim number alone: the client sends the line
    // in several spellings ("motor", "MOTOR", a case type).
    router.get("/api/get-appointments", Access::AppointmentToken, [&store](const auto &req, auto &res, const Caller &) {
        replyJson(res, 200, {{"success", true}, {"appointments", store.appointmentsOf(requiredParam(req, "form_id"))}});
    });

    // The feed and the files it points at, when another tool has put them there.
    router.get(R"(/updates/([^/]+))", Access::Open, [updatesDir](const auto &req, auto &res, const Caller &) {
        const std::string name = text_util::safeSegment(req.matches[1].str(), "");
        const std::filesystem::path file = std::filesystem::path(updatesDir) / name;
        if (name.empty() || updatesDir.empty() || !std::filesystem::is_regular_file(file))
            throw HttpError(404, "No such update file: " + req.matches[1].str());
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        res.status = 200;
        res.set_content(bytes.str(), name.size() > 5 && name.substr(name.size() - 5) == ".json"
                                         ? "application/json"
                                         : documents::contentTypeFor(name));
    });
}

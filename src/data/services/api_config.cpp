#include "data/services/api_config.h"

#include "platform/env_file.h"

// The configuration is loaded once at start-up and never changes afterwards,
// so reading it on each use equals reading it once; tests point it at their
// own backend by loading another configuration.
QString ApiConfig::baseUrl() { return Env::value(QStringLiteral("BASE_URL")).value_or(QString()); }

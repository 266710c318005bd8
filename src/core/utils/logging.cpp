#include "core/utils/logging.h"

Q_LOGGING_CATEGORY(lcApp, "velmo.app")
Q_LOGGING_CATEGORY(lcHttp, "velmo.http")
Q_LOGGING_CATEGORY(lcAuth, "velmo.auth")
Q_LOGGING_CATEGORY(lcClaims, "velmo.claims")
Q_LOGGING_CATEGORY(lcStorage, "velmo.storage")
Q_LOGGING_CATEGORY(lcNotify, "velmo.notify")
Q_LOGGING_CATEGORY(lcFiles, "velmo.files")
Q_LOGGING_CATEGORY(lcUi, "velmo.ui")

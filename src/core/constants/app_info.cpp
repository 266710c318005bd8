#include "core/constants/app_info.h"

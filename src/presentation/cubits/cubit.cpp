#include "presentation/cubits/cubit.h"

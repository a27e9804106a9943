#include "log/ILogItemModel.h"

#include "Models/ScreenTable.h"

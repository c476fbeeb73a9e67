#pragma once

// The verified copy now lives in the platform layer, where every file
// operation can reach it.
#include "Files/TreeCopy.h"

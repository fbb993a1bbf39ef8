#pragma once
// The benchmarks of the app's frames include the counting operator new by this name.
#include "support/counting_new.h"

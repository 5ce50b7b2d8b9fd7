// SPDX-License-Identifier: MIT
#include "bench/fixture.h"

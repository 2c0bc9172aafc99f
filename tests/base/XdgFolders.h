#pragma once
// Moved to tests/support, where every test program finds it as "XdgFolders.h".
#include "../support/XdgFolders.h"

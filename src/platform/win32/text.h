#pragma once
// UTF-8 inside the program, UTF-16 at the Windows boundary (the conversion the zip engine uses too).
#include "common/utf16.h"

namespace pakto::win32 {

using pakto::Narrow;
using pakto::Widen;

}  // namespace pakto::win32

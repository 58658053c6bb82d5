/*
 * Answers GetLibraryInfo with the bench's fixed name, build version and hub-programming flag.
 */
#include "sim/hub/library_info.h"

namespace simhub {

int32_t DescribeLibrary(hubabi::LibraryInfo* info) {
    return hubabi::FillLibraryInfo(info, u"Simulated hub bench", u"" TESSARO_VERSION,
                                   hubabi::kLibraryProgramsHubs);
}

} // namespace simhub

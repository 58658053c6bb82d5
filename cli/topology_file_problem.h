// Why a topology file that the sheet refused as incompatible cannot be used: the runner's
// second line after "TCF file is not compatible with current version of Tool".
#pragma once

#include <QString>

namespace cli {

QString TopologyFileProblem(const QString& file);

} // namespace cli

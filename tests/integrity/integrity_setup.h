// What the integrity tests share: a one-hub bench and topology in a folder of their own, the
// environment that makes the runner's disk fail there, and a look at the topology file.
#pragma once

#include "tests/support/bench_builder.h"
#include "tests/support/cli_process.h"
#include "tests/support/files.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

// A Fennel hub at 1-1-1 with the decimal scheme KZ0001..KZ9999 now at `current`, and its
// topology file `name` in `folder`.
inline QString OneHubTopology(const QString& folder, const QString& name,
                              const QString& current = QStringLiteral("0001")) {
    QDir().mkpath(folder);
    const QString cfg = QDir(folder).absoluteFilePath(QStringLiteral("fennel.cfg"));
    QFile::remove(cfg);
    QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/examples/fennel.cfg"), cfg);
    TopologyNode hub = TopologyNode::Hub(QStringLiteral("1-1-1"), QStringLiteral("H1"),
                                         kMemorySpiPartialCfg, cfg, true, true);
    hub.Scheme(false, QStringLiteral("KZ"), QStringLiteral("0001"), QStringLiteral("9999"),
               current);
    const QString tcf = QDir(folder).absoluteFilePath(name);
    return WriteTopologyFile(tcf, {TopologyNode::Controller(QStringLiteral("1-1")), hub})
               ? tcf
               : QString();
}

// One board at 1-1-1 with `fault`, writing for `programmingMs`; `board` tells boards apart.
inline bool UseOneBoardBench(const QString& fault = QStringLiteral("none"), int programmingMs = 5,
                             int board = 0) {
    SimBoard hub;
    hub.fault = fault;
    hub.board = board;
    SimBenchJson bench(1, programmingMs);
    bench.Add(hub);
    return !UseBench(bench.ToJson()).isEmpty();
}

// The runner's environment with every write (or sync) of a file under `folder` failing with
// `errnoName`, while `switchFile` exists (always when it is empty).
inline EnvChanges FailingDisk(const QString& folder, const QString& errnoName,
                              const QString& ops = QStringLiteral("write,sync"),
                              const QString& switchFile = QString()) {
    // The library comes before the sanitizer runtime in a sanitizer build.
    QString asan = QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS"));
    asan += (asan.isEmpty() ? QString() : QStringLiteral(":")) +
            QStringLiteral("verify_asan_link_order=0");
    EnvChanges env = {
        {QStringLiteral("LD_PRELOAD"), QStringLiteral(TESSARO_FAULT_LIBRARY)},
        {QStringLiteral("TESSARO_FAULT_PATH"), QDir(folder).absolutePath() + u'/'},
        {QStringLiteral("TESSARO_FAULT_ERRNO"), errnoName},
        {QStringLiteral("TESSARO_FAULT_OPS"), ops},
        {QStringLiteral("ASAN_OPTIONS"), asan},
    };
    if (!switchFile.isEmpty()) {
        env.emplace_back(QStringLiteral("TESSARO_FAULT_SWITCH"), switchFile);
    }
    return env;
}

} // namespace testsupport

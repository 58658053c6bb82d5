/*
 * Builds a simulated bench with the hubs split evenly over the controllers, each controller's hubs
 * forming a tree four wide. It writes the bench as a JSON file and a matching topology file into
 * the given folder. It returns both file paths and every hub's device path, or an empty LargeBench
 * if either write fails.
 */
#include "large_bench.h"

#include "tests/support/bench_builder.h"
#include "tests/support/topology_file.h"

#include <QDir>
#include <QFile>

#include <map>
#include <vector>

LargeBench WriteLargeBench(const QString& folder, int controllers, int hubs) {
    using testsupport::SimBoard;
    using testsupport::TopologyNode;
    LargeBench result;
    testsupport::SimBenchJson bench(controllers, 5);
    std::vector<TopologyNode> nodes;
    // Integer division: 1,000 hubs over 10 controllers give 100 each, and any remainder is
    // dropped.
    const int perController = hubs / controllers;
    for (int c = 0; c < controllers; ++c) {
        const QString controllerTopology = QStringLiteral("1-%1").arg(c + 1);
        nodes.push_back(TopologyNode::Controller(controllerTopology));
        std::map<int, QString> topologyOf{{0, controllerTopology}};
        std::map<int, int> childrenOf;
        for (int position = 1; position <= perController; ++position) {
            SimBoard board;
            board.controller = c;
            board.position = position;
            // Positions 1–4 hang off the controller; later ones hang off (position - 1) / 4. For
            // example, 5 goes under 1 and 9 under 2.
            board.parent = position <= 4 ? 0 : (position - 1) / 4;
            bench.Add(board);
            result.hubPaths.push_back(board.Path());
            // A parent always has a lower position, so its topology is already known. With
            // controller "1-1", position 1 becomes "1-1-1" and position 5 becomes "1-1-1-1".
            const QString topology =
                topologyOf[board.parent] + QStringLiteral("-%1").arg(++childrenOf[board.parent]);
            topologyOf[position] = topology;
            nodes.push_back(TopologyNode::Hub(topology, QString(), 4, QString(), false, false));
        }
    }
    const QDir dir(folder);
    result.benchFile = dir.absoluteFilePath(QStringLiteral("bench-%1-hubs.json").arg(hubs));
    result.topologyFile = dir.absoluteFilePath(QStringLiteral("bench-%1-hubs.tcf").arg(hubs));
    QFile file(result.benchFile);
    const QByteArray json = bench.ToJson();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size() ||
        !testsupport::WriteTopologyFile(result.topologyFile, nodes)) {
        return LargeBench{};
    }
    return result;
}

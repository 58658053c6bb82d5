// Whether a device belongs at a topology position: its USB IDs must name a part of the family
// the position's node is configured for. A node of no known family (or of "Not Recognized")
// takes nothing, whatever sits there.
#pragma once

#include <QString>

struct PartFamilyCheck {
    bool allowed = false;
    QString device;           // the device as its USB IDs name it ("Fennel", "1234-5678")
    QString family;           // the node's part family as the configuration page names it
    bool knownFamily = false; // the node names the Fennel or the Aster family
};

PartFamilyCheck CheckPartFamily(const QString& instanceId, int nodePartType);

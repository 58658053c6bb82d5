/*
 * Compares the part type that the instance ID identifies with the node's configured type. A match
 * is allowed only for Fennel or Aster family nodes, and an out-of-range type is named by its
 * number, such as "-1".
 */
#include "hub/part_family_check.h"

#include "hub/device_naming.h"
#include "topology/tcf_item.h"

PartFamilyCheck CheckPartFamily(const QString& instanceId, int nodePartType) {
    const HubIdentity identity = IdentifyHub(instanceId);
    PartFamilyCheck check;
    check.device = identity.name;
    check.knownFamily = nodePartType == kPartFennel || nodePartType == kPartAsterFamily;
    check.family = nodePartType >= 0 && nodePartType < kPartTypeCount
                       ? QString::fromLatin1(kPartTypeNames[nodePartType])
                       : QString::number(nodePartType);
    check.allowed = check.knownFamily && identity.partType == nodePartType;
    return check;
}

// ZelvanInfo: asks the directory server which data sources it knows and, for each, its
// name, Ordo server host, Trask port, SQL port and node number. Every answer comes fresh
// from the directory client; failures come back as fixed results, never as errors.
#pragma once

#include <cstdint>
#include <memory>

#include "automation/BStr.h"
#include "automation/Variant.h"
#include "platform/Platform.h"

namespace vantry {

class ZelvanInfo {
public:
    ZelvanInfo();  // defaultPlatform()
    explicit ZelvanInfo(Platform platform);
    Variant NumDataSources(const BStr& Zelvan_Server);
    BStr OrdoServerName(int16_t Ndx);
    BStr OrdoServer(int16_t Ndx);
    BStr TraskPort(int16_t Ndx);
    BStr SQLPort(int16_t Ndx);
    BStr NodeNum(int16_t Ndx);
    void DebugPrint(const BStr& strError);
    void DebugMessage(const BStr& strError);
    void DebugAssert(const Variant& vntExpr);

private:
    // The list of `serviceType` on DirServer; empty when a directory step fails.
    std::shared_ptr<ServiceList> ServiceListOf(const BStr& serviceType);
    // The name of entry Ndx (counting from 1) of the list of `serviceType`; false when a
    // directory step fails.
    bool EntryName(int16_t Ndx, const BStr& serviceType, BStr& name);
    // The text of `property` of that entry's service, or `failure`.
    BStr ServiceProperty(int16_t Ndx, const BStr& serviceType, const BStr& property,
                         const BStr& failure);

    std::shared_ptr<DirectoryClient> DirClient;  // empty when the client could not be created
    BStr DirServer;
};

}  // namespace vantry

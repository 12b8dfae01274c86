#include "directory/ZelvanInfo.h"

namespace vantry {
namespace {

constexpr char16_t kDataSourceServiceType[] = u"{79f2969d-5113-11d3-9ba4-00e02905d02b}";
constexpr char16_t kSqlServiceType[] = u"{79f29695-5113-11d3-9ba4-00e02905d02b}";
constexpr int16_t kTrue = -1;

bool failed(HResult status) { return status < 0; }

}  // namespace

ZelvanInfo::ZelvanInfo() : ZelvanInfo(defaultPlatform()) {}

ZelvanInfo::ZelvanInfo(Platform platform) {
    try {
        if (platform.directory) DirClient = platform.directory->Create();
    } catch (...) {
        // A missing client is no failure of construction: every member then fails in-band.
    }
}

Variant ZelvanInfo::NumDataSources(const BStr& Zelvan_Server) {
    Variant result(int16_t(0));
    DirServer = Zelvan_Server;  // kept even when the steps below fail
    try {
        std::shared_ptr<ServiceList> list = ServiceListOf(kDataSourceServiceType);
        int32_t count = 0;
        if (!list || failed(list->Count(&count))) return result;
        result = Variant(count);
    } catch (...) {
        // No member raises to the script; the result stays what it was.
    }
    return result;
}

std::shared_ptr<ServiceList> ZelvanInfo::ServiceListOf(const BStr& serviceType) {
    std::shared_ptr<ServiceList> list;
    if (!DirClient || failed(DirClient->SetServer(DirServer)) ||
        failed(DirClient->GetServiceList(serviceType, &list)))
        return nullptr;
    return list;
}

bool ZelvanInfo::EntryName(int16_t Ndx, const BStr& serviceType, BStr& name) {
    std::shared_ptr<ServiceList> list = ServiceListOf(serviceType);
    if (!list) return false;
    int16_t flag = kTrue;
    BStr entry;
    // No range test: the directory client decides what a position outside its list gives.
    if (failed(list->ItemName(int32_t(Ndx) - 1, &flag, &entry))) return false;
    name = std::move(entry);
    return true;
}

BStr ZelvanInfo::ServiceProperty(int16_t Ndx, const BStr& serviceType, const BStr& property,
                                 const BStr& failure) {
    try {
        BStr entry;
        if (!EntryName(Ndx, serviceType, entry)) return failure;
        std::shared_ptr<Service> service;
        if (failed(DirClient->GetService(serviceType, entry, &service)) || !service) return failure;
        Variant value;
        if (failed(service->GetProperty(property, &value))) return failure;
        return value.toText();  // a value without text (Null) fails the step
    } catch (...) {
        return failure;
    }
}

BStr ZelvanInfo::OrdoServerName(int16_t Ndx) {
    BStr result;  // written only when every step succeeds
    try {
        EntryName(Ndx, kDataSourceServiceType, result);
    } catch (...) {
        // The name is written last, so a fault on the way leaves it empty.
    }
    return result;
}

BStr ZelvanInfo::OrdoServer(int16_t Ndx) {
    return ServiceProperty(Ndx, kDataSourceServiceType, u"Host", BStr());
}

BStr ZelvanInfo::TraskPort(int16_t Ndx) {
    return ServiceProperty(Ndx, kDataSourceServiceType, u"Port", u"0");
}

BStr ZelvanInfo::SQLPort(int16_t Ndx) {
    return ServiceProperty(Ndx, kSqlServiceType, u"Port", u"0");
}

BStr ZelvanInfo::NodeNum(int16_t Ndx) {
    return ServiceProperty(Ndx, kDataSourceServiceType, u"NodeNumber", u"0");
}

void ZelvanInfo::DebugPrint(const BStr&) {}
void ZelvanInfo::DebugMessage(const BStr&) {}
void ZelvanInfo::DebugAssert(const Variant&) {}

}  // namespace vantry

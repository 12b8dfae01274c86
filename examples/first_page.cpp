// The start of a typical page's session: store the connect string, ask for a page, show
// what the connection said, and give the page back. Uses whatever host library the loader
// finds (libhostlink.so on the library search path, hostlink.dll beside the program).
#include <cstdio>
#include <string>

#include "core/DBInterface.h"

int main(int argc, char** argv) {
    std::string connect = argc > 1 ? argv[1] : "plant=demo";
    try {
        vantry::DBInterface db;
        db.DBConnect(vantry::ascii(connect));
        std::printf("connect string: %s (%d characters)\n",
                    vantry::toUtf8(db.ConnectString()).c_str(), db.CSLen());

        int16_t page = db.NewPage();
        std::printf("NewPage: %d\n", page);
        std::printf("status:  %s\n", vantry::toUtf8(db.GetLastErrMsg()).c_str());
        std::printf("library: %s\n", vantry::toUtf8(db.LastComMsg()).c_str());
        if (page < 0) return 1;

        int16_t index = page;
        std::printf("tags on page %d: %d\n", page, db.HandleCnt(index));
        std::printf("PageDone: %d\n", db.PageDone(page));
        return 0;
    } catch (const vantry::AutomationError& e) {
        std::printf("The host library could not be used: %s\n", e.what());
        std::printf("Put libhostlink.so on the library path (or hostlink.dll beside the "
                    "program) and try again.\n");
        return 2;
    }
}

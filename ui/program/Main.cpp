// The program's entry point. The process ends with _exit after the teardown, so detached
// workers that may still run never meet destroyed process-wide objects.
#include <unistd.h>

#include <cstdio>

#include "foundation/Logger.h"
#include "ui/App.h"

int main(int argc, char** argv) {
  int code = ui::RunOfflineUpd(argc, argv);
  CloseLogFile();
  std::fflush(nullptr);
  _exit(code);
}

#include "common/TestMain.h"

#include "app/VantorelApplication.h"

// tst_app runs under the program's own application object.
static const bool applicationRegistered = vantorel::test::registerApplicationFactory(
    [](int &argc, char **argv) -> QCoreApplication * { return new VantorelApplication(argc, argv); });

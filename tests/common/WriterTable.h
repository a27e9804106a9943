#pragma once

#include <vector>

// Every writer of the program: each source file that calls the writer (FileWriter, IniEdit,
// ImageFileWriter, AtomicSettingsFile), with the number of its call sites that
// `scripts/check-writers --list` finds and the rows of the fault table that cover them. The
// settings files of the windows (config.ini, accounts.ini, baskets.ini, pane, ticket and watch
// list files) are all changed through IniEdit and share its row, "user INI file"; config.ini
// is also read through it (one reading of the file for every reader), and such reads count. A
// test of tests/shell holds this against the source: a writer that is not here fails it, and
// so does a row named here that no test runs (addWriterFaultRows("<row>") or a test function
// of that name).
namespace vantorel::test {

struct WriterEntry
{
    const char *source;
    int callSites;
    std::vector<const char *> rows;
};

inline const std::vector<WriterEntry> &writerTable()
{
    static const std::vector<WriterEntry> table = {
        {"shell/Folders.cpp", 1, {"theConfigFileIsMadeOnlyWhenMissing"}},
        {"shell/CheckedMove.cpp", 1, {"checked move"}},
        {"shell/FolderCopy.cpp", 1, {"file copy"}},
        {"shell/ImageFileWriter.cpp", 3, {"picture"}},
        {"shell/SettingsFileCheck.cpp", 3, {"settings file without its byte-order mark"}},
        {"tables/WatchListFiles.cpp", 2, {"watch list symbols", "file copy"}},
        {"tables/WatchListWidget.cpp", 1, {"user INI file"}},
        {"session/FileKeyStore.cpp", 1, {"password key"}},
        {"trading/BasketEntryDialog.cpp", 1, {"user INI file"}},
        {"trading/LoginDialog.cpp", 1, {"user INI file"}},
        {"trading/MiniOrderTicket.cpp", 1, {"user INI file"}},
        {"studies/LevelPreset.cpp", 1, {"level preset"}},
        {"studies/Swatches.cpp", 1, {"swatches"}},
        {"chartwindow/ChartFile.cpp", 2, {"chart with drawings", "chart template"}},
        {"chartwindow/PriceAlertFile.cpp", 1, {"alarms"}},
        {"chartwindow/QtaChartExportImage.cpp", 2, {"picture"}},
        {"scripting/ScriptFiles.cpp", 1, {"script or sheet"}},
        {"scripting/SheetFile.cpp", 2, {"sheetUnderFaults"}},
        {"scripting/LibraryFiles.cpp", 1, {"file copy"}},
        {"scripting/ManageFolderDialog.cpp", 1, {"file copy"}},
        {"workspace/IdentityPlate.cpp", 1, {"identity plate"}},
        {"workspace/WorkspaceArchive.cpp", 3, {"archive export", "archive import", "user INI file"}},
        {"workspace/WorkspaceFolder.cpp", 2, {"picture", "file"}},
        {"workspace/RecoveryFolder.cpp", 1, {"file"}},
        {"reports/HistoricalQuotesDownload.cpp", 1, {"file"}},
        {"reports/TradeAnalysisMainWindow.cpp", 1, {"file"}},
        {"news/RssChannelData.cpp", 1, {"news channel"}},
        {"news/RssFeedReaderWindow.cpp", 1, {"user INI file"}},
        {"app/ExportToImageDialog.cpp", 5, {"picture", "user INI file"}},
        {"app/MainWindowWorkspaces.cpp", 3, {"user INI file", "file copy"}},
        {"app/OptionDialog.cpp", 2, {"user INI file"}},
        {"studies/StylePreset.cpp", 2, {"style preset (JSON)", "style preset (INI)"}},
        {"app/VantorelApplication.cpp", 4, {"user INI file"}},
        {"app/main.cpp", 1, {"user INI file"}},
        {"app/ConfigGroupSetAside.cpp", 2, {"user INI file", "file copy"}},
        {"shell/ProfileFolderGuard.cpp", 3, {"user INI file", "settingsComeBackWhole", "aFailedPutBackSaysWhy"}},
    };
    return table;
}

} // namespace vantorel::test

#pragma once

// Command numbers of the menus, keys and tool bar.
namespace Cmd {
enum : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrintSetup = 57606,
    FilePrint = 57607,
    FilePrintPreview = 57609,
    AppAbout = 57664,
    AppExit = 57665,
    HelpContentsA = 57667,
    ContextHelp = 57669,
    Help = 57670,
    HelpContentsB = 57671,

    ViewInput = 32771,
    ViewHarmonics = 32772,
    ViewStart = 32773,
    ViewOutput = 32774,
    TestInput = 32776,
    TestStart = 32777,
    TestOutput = 32778,
    TestInputOutput = 32779,
    TestFull = 32780,
    TestInputStart = 32809,
    ViewInputOutput = 32788,
    // The input-start page, which has no menu item in the Chinese menu.
    ViewInputStart = 32812,
    WideBand = 32793,
    ProductRecord = 32794,
    NumberPlusOne = 32795,
    StopContinuous = 32798,
    StartContinuous = 32799,
    ContinuousInput = 32801,
    ContinuousOutput = 32802,
    ContinuousInputOutput = 32803,
    PortCom1 = 32804,
    PortCom2 = 32805,
    // Which device each port name opens on this machine.
    PortDevices = 32806,
    ThdIec = 32813,
    ThdCsa = 32814,
    ShowMAW = 32815,
    LangChinese = 32816,
    LangEnglish = 32817,
    // The open document's data as JSON or CSV.
    FileExport = 32818,
    // The report as a PDF file.
    FileExportPdf = 32819,
    // The results history window.
    ViewHistory = 32820,
    // The acceptance limits of each product type.
    AcceptanceLimits = 32825,
    // Station mode: scan, test, verdict, next unit.
    StationMode = 32841,
    // Ends the engineer's unlock at once.
    EngineerLock = 32850,
    // The record's test becomes its product type's golden reference.
    MakeGolden = 32851,
};
}

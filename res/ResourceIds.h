#pragma once

// The numbers of the program's resources, commands and controls.

// Resource 128 is the main window's menu, keyboard table, icon and document string.
inline constexpr int kIdrMainFrame = 128;
inline constexpr int kIdrPanel = 129;
inline constexpr int kIdbBanner = 133;

// Dialog templates.
inline constexpr int kIddAboutBox = 100;
inline constexpr int kIddHelp = 103;
inline constexpr int kIddForm = 130;
inline constexpr int kIddConnection = 139;
inline constexpr int kIddAddressEntry = 140;
inline constexpr int kIddProxy = 141;
inline constexpr int kIddAddressPage = 144;
inline constexpr int kIddDownloadList = 150;
inline constexpr int kIddListEntry = 151;
inline constexpr int kIddListQuestion = 154;
inline constexpr int kIddCopiedLinks = 145;
inline constexpr int kIddLogins = 146;
inline constexpr int kIddNightSettings = 152;
inline constexpr int kIddLastNight = 153;
inline constexpr int kIddSaveIn = 160;

// Buttons every dialog shares.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// The scheduling form.
inline constexpr int kIdcHour = 1000;
inline constexpr int kIdcMinute = 1001;
inline constexpr int kIdcAddress = 1002;
inline constexpr int kIdcRetries = 1003;
inline constexpr int kIdcBytes = 1004;
inline constexpr int kIdcAm = 1006;
inline constexpr int kIdcPm = 1007;
inline constexpr int kIdcReport = 1011;
inline constexpr int kIdcClearReport = 1012;
inline constexpr int kIdcNow = 1013;
inline constexpr int kIdcClipboard = 1032;
inline constexpr int kIdcDownloadList = 1033;
// "When the download is done:" Do nothing / Suspend / Power off, a group of three.
inline constexpr int kIdcThenNothing = 1050;
inline constexpr int kIdcThenSuspend = 1051;
inline constexpr int kIdcThenPowerOff = 1052;
// The checksum the file must match, and "Look for a checksum file".
inline constexpr int kIdcChecksum = 1060;
inline constexpr int kIdcFindChecksum = 1061;

// The help window.
inline constexpr int kIdcHelpText = 1025;

// A page of the address book.
inline constexpr int kIdcUrlList = 1004;
inline constexpr int kIdcModify = 1006;
inline constexpr int kIdcAdd = 1008;
inline constexpr int kIdcDone = 1009;
inline constexpr int kIdcSend = 1011;
inline constexpr int kIdcDelete = kIdCancel; // the page's command number 2
inline constexpr int kIdcAddToList = 1034;

// The download list window. Its entry dialog uses the form's numbers for the form's boxes.
inline constexpr int kIdcListRows = 1100;
inline constexpr int kIdcListAdd = 1101;
inline constexpr int kIdcListRemove = 1102;
inline constexpr int kIdcListUp = 1103;
inline constexpr int kIdcListDown = 1104;
inline constexpr int kIdcListChangeStart = 1105;
inline constexpr int kIdcListClearFinished = 1106;
inline constexpr int kIdcListStop = 1107;
inline constexpr int kIdcListStart = 1108;
inline constexpr int kIdcListRemoveLeftovers = 1109;
inline constexpr int kIdcListRetry = 1150;
// The entry dialog's "after the one before".
inline constexpr int kIdcAfterPrevious = 1151;
// The question bar of the download list window: the question, Save and Don't Save.
inline constexpr int kIdcListQuestion = 1152;
inline constexpr int kIdcListSave = 1153;
inline constexpr int kIdcListDontSave = 1154;

// The night's settings, in the download list window.
inline constexpr int kIdcNightStartNow = 1120;
inline constexpr int kIdcNightStartAt = 1121;
inline constexpr int kIdcNightStartHour = 1122;
inline constexpr int kIdcNightStartMinute = 1123;
inline constexpr int kIdcNightStartAm = 1124;
inline constexpr int kIdcNightStartPm = 1125;
inline constexpr int kIdcNightStop = 1126;
inline constexpr int kIdcNightStopHour = 1127;
inline constexpr int kIdcNightStopMinute = 1128;
inline constexpr int kIdcNightStopAm = 1129;
inline constexpr int kIdcNightStopPm = 1130;
inline constexpr int kIdcNightDoNothing = 1131;
inline constexpr int kIdcNightSuspend = 1132;
inline constexpr int kIdcNightPowerOff = 1133;
inline constexpr int kIdcNightRate = 1134;
inline constexpr int kIdcDayRate = 1135;
inline constexpr int kIdcAllowMetered = 1136;
inline constexpr int kIdcNightApply = 1137;

// The "Last Night" window.
inline constexpr int kIdcLastNightText = 1140;

// "Save downloads in:".
inline constexpr int kIdcSaveInDesktop = 1180;
inline constexpr int kIdcSaveInDesktopPath = 1181;
inline constexpr int kIdcSaveInDownloads = 1182;
inline constexpr int kIdcSaveInDownloadsPath = 1183;
inline constexpr int kIdcSaveInPicked = 1184;
inline constexpr int kIdcSaveInFolder = 1185;
inline constexpr int kIdcSaveInBrowse = 1186;

// The address entry dialog.
inline constexpr int kIdcUrlEdit = 1005;

// The copied links dialog.
inline constexpr int kIdcWatchClipboard = 1040;
inline constexpr int kIdcLinkExtensions = 1041;

// The Internet connection dialog.
inline constexpr int kIdcEntries = 1017;
inline constexpr int kIdcUserName = 1018;
inline constexpr int kIdcPassword = 1019;
inline constexpr int kIdcDirectConnection = 1021;
inline constexpr int kIdcActiveFtp = 1033;

// The proxy configuration dialog.
inline constexpr int kIdcHttpProxy = 1026;
inline constexpr int kIdcFtpProxy = 1027;
inline constexpr int kIdcHttpProxyPort = 1028;
inline constexpr int kIdcFtpProxyPort = 1029;
inline constexpr int kIdcUseProxy = 1030;
// The proxies' own logins.
inline constexpr int kIdcHttpProxyUser = 1042;
inline constexpr int kIdcHttpProxyPassword = 1043;
inline constexpr int kIdcFtpProxyUser = 1044;
inline constexpr int kIdcFtpProxyPassword = 1045;

// The Logins dialog.
inline constexpr int kIdcLoginSites = 1070;
inline constexpr int kIdcLoginSite = 1071;
inline constexpr int kIdcLoginUser = 1072;
inline constexpr int kIdcLoginPassword = 1073;
inline constexpr int kIdcLoginAllowHttp = 1074;
inline constexpr int kIdcLoginAllowFtp = 1075;
inline constexpr int kIdcLoginSave = 1076;
inline constexpr int kIdcLoginRemove = 1077;
inline constexpr int kIdcLoginMessage = 1078;

// Menu commands.
inline constexpr int kIdCmdHelp = 32771;
inline constexpr int kIdCmdProxy = 32772;
inline constexpr int kIdCmdSettings = 32773;
inline constexpr int kIdCmdDownloadList = 32774;
inline constexpr int kIdCmdAbout = 57664;
inline constexpr int kIdCmdCopiedLinks = 32780;
inline constexpr int kIdCmdLogins = 32781;
inline constexpr int kIdCmdLastNight = 32782;
inline constexpr int kIdCmdSaveIn = 32790;
// The panel icon's menu.
inline constexpr int kIdCmdShowWindow = 32791;
inline constexpr int kIdCmdStopList = 32792;
inline constexpr int kIdCmdStartList = 32793;
inline constexpr int kIdCmdAppExit = 57665;

// Commands of the standard keyboard table.
inline constexpr int kIdCmdFileNew = 57600;
inline constexpr int kIdCmdFileOpen = 57601;
inline constexpr int kIdCmdFileSave = 57603;
inline constexpr int kIdCmdEditCopy = 57634;
inline constexpr int kIdCmdEditCut = 57635;
inline constexpr int kIdCmdEditPaste = 57637;
inline constexpr int kIdCmdEditUndo = 57643;
inline constexpr int kIdCmdNextPane = 57680;
inline constexpr int kIdCmdPrevPane = 57681;

// Strings.
inline constexpr int kIdsSocketsInitFailed = 104;
inline constexpr int kIdsDocumentType = 128;
inline constexpr int kIdsAppTitle = 57344;
inline constexpr int kIdsIdleMessage = 57345;
inline constexpr int kIdsPageNew = 61204;
inline constexpr int kIdsPageFailed = 61205;
inline constexpr int kIdsPageCancelled = 61206;
inline constexpr int kIdsClipboardTitle = 61207;
// The download list's column titles, one a line, in the table's order.
inline constexpr int kIdsListColumns = 61230;

// The main window's status bar.
inline constexpr int kIdwStatusBar = 59393;

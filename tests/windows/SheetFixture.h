#pragma once

#include "addressbook/windows/CMyPropertySheet.h"
#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/support/MemorySettingsStore.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

// An address book over a store in memory, opened over a form of its own (template 130), with its
// message boxes and system sounds counted.
struct SheetFixture
{
    SheetFixture() { viewControls = BuildDialog(kIddForm, view); }

    // As the form's Clipboard button does.
    void Open()
    {
        for (listbox *page : {&sheet.m_pageNew, &sheet.m_pageFailed, &sheet.m_pageCancelled})
            sheet.AddPage(*page);
        QVERIFY(sheet.Create(&view, viewControls));
    }

    // The user choosing tab `index`.
    void ShowTab(int index) { sheet.Tabs()->setCurrentIndex(index); }

    // Lets the posted close run and the window go.
    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static const char *Family(int kind)
    {
        return kind == 0 ? "BinURL" : kind == 1 ? "FailedURL" : "CancelURL";
    }
    void Store(int kind, const std::vector<std::string> &urls)
    {
        for (std::size_t index = 0; index < urls.size(); ++index)
            settings.WriteString("SavedURLs", Family(kind) + std::to_string(index), urls[index]);
    }
    // All ten keys of a list.
    std::vector<std::string> Stored(int kind) const
    {
        std::vector<std::string> urls;
        for (int index = 0; index < 10; ++index)
            urls.push_back(settings.ReadString("SavedURLs", Family(kind) + std::to_string(index)));
        return urls;
    }

    static QStringList Entries(const listbox &page)
    {
        QStringList entries;
        for (int row = 0; row < page.m_lbURLs->count(); ++row)
            entries << page.m_lbURLs->item(row)->text();
        return entries;
    }

    MemorySettingsStore settings;
    FakeMessageBoxes messages;
    int beeps = 0;
    // What "Add to List" handed on, one list of addresses a press.
    std::vector<std::vector<std::string>> addedToList;
    QWidget view;
    DialogControls viewControls;
    CMyPropertySheet sheet {ClipboardServices {settings, messages, [this] { ++beeps; },
        [this](const std::vector<std::string> &addresses) { addedToList.push_back(addresses); }}};
};

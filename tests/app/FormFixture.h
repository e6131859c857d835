#pragma once

#include "app/CDownView.h"
#include "app/FormServices.h"
#include "app/ListBoxReport.h"
#include "job/CNimbDoc.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/FakeWorkerStarter.h"

#include <memory>
#include <vector>

// A scheduling form with everything it works with, all the test's own.
struct FormFixture
{
    FormFixture()
        : settings(home.OpenSettings())
    { }

    FormServices Services()
    {
        FormServices services {doc, *settings, report, messages, workers, remoteAccess, clock};
        if (startTimer)
            services.startTimer = startTimer;
        services.requestExit = [this](int code) { exitRequests.push_back(code); };
        return services;
    }

    CDownView &MakeView()
    {
        view = std::make_unique<CDownView>(Services());
        return *view;
    }

    TestHome home;
    std::unique_ptr<FileSettingsStore> settings;
    CNimbDoc doc;
    ListBoxReport report;
    FakeMessageBoxes messages;
    std::vector<std::string> workerStarts;
    FakeWorkerStarter workers {workerStarts};
    FakeClock clock;
    FakeRemoteAccess remoteAccess;
    // Empty: the form's own timer.
    std::function<int(QObject &, int)> startTimer;
    std::vector<int> exitRequests;
    std::unique_ptr<CDownView> view;
};

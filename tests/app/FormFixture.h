#pragma once

#include "CDownView.h"
#include "CNimbDoc.h"
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeRemoteAccess.h"
#include "FakeWorkerStarter.h"
#include "FormServices.h"
#include "ListBoxReport.h"
#include "TestHome.h"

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

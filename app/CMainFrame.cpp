#include "app/CMainFrame.h"

#include "addressbook/windows/LinkDropTarget.h"
#include "app/ApplicationBus.h"
#include "app/CDownView.h"
#include "app/X11StartupActivation.h"
#include "res/AcceleratorTable.h"
#include "res/Artwork.h"
#include "res/MenuBuilder.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/ExitQuestion.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>

namespace {

// How long the status bar says that addresses arrived.
constexpr int kArrivalShownMs = 10000;

const char *const kIndicatorTexts[] = {"CAP", "NUM", "SCRL"};
// What a screen reader says of each indicator, with " on" or " off" once the state is known.
const char *const kIndicatorNames[] = {"Caps Lock", "Num Lock", "Scroll Lock"};

constexpr const char *kKeepInPanelQuestion = "Keep Dawnfetch running in the panel?";

QString ToQt(const std::string &text)
{
    return QString::fromStdString(text);
}

// The window stays where the user can reach it: a rectangle on no screen any more (one that was
// unplugged) is moved onto the primary one, and the window is held to the available area of its
// screen (the one it overlaps most), made smaller where it is larger than that area, so that its
// buttons and status bar can be seen (a scale or a screen that changed since it was stored).
QRect OnSomeScreen(const QRect &rect)
{
    const QScreen *shownOn = nullptr;
    qint64 mostOverlap = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry().intersected(rect);
        const qint64 area = qint64 {overlap.width()} * overlap.height();
        if (area > mostOverlap) {
            mostOverlap = area;
            shownOn = screen;
        }
    }
    QRect held = rect;
    if (!shownOn) {
        shownOn = QGuiApplication::primaryScreen();
        if (!shownOn)
            return rect;
        held.moveTopLeft(shownOn->availableGeometry().topLeft());
    }
    const QRect area = shownOn->availableGeometry();
    held.setSize(held.size().boundedTo(area.size()));
    if (held.right() > area.right())
        held.moveRight(area.right());
    if (held.bottom() > area.bottom())
        held.moveBottom(area.bottom());
    if (held.left() < area.left())
        held.moveLeft(area.left());
    if (held.top() < area.top())
        held.moveTop(area.top());
    return held;
}

} // namespace

CMainFrame::CMainFrame(SettingsStore &settings, MessageBoxes &messages,
    std::function<void(int command)> onCommand, std::unique_ptr<LockKeyState> lockKeys)
    : m_settings(settings)
    , m_messages(messages)
    , m_onCommand(std::move(onCommand))
    , m_lockKeys(std::move(lockKeys))
{
    // The title is the document type's window title alone, never with a document's name.
    setWindowTitle(ToQt(ResourceStringPart(kIdsDocumentType, 0)));
    setWindowIcon(ApplicationIcon());
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create(FormServices services)
{
    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    // The form fills the window and grows with it; a window smaller than the form scrolls.
    scroller->setWidgetResizable(true);
    m_pView = new CDownView(std::move(services));
    scroller->setWidget(m_pView);
    setCentralWidget(scroller);

    m_commands = BuildMenuBar(kMenuMainFrame, *menuBar(), m_onCommand);
    // The standard keyboard table: none of its commands has a handler here, so its keys stay
    // with the edit boxes (cut, copy, paste, undo).
    InstallAccelerators(
        kAcceleratorsMainFrame, *this, [this](int command) { return m_commands.count(command); },
        m_onCommand);

    CreateStatusBar();
    connect(m_pView, &CDownView::StatusTextChanged, m_panes[0], &QLabel::setText);
    connect(m_pView, &CDownView::ArmedTextChanged, m_armedPane, &QLabel::setText);
    m_armedPane->setText(m_pView->ArmedText());
    // The countdown before the computer is put away has its Cancel beside its text.
    connect(m_pView, &CDownView::CountdownShown, m_cancelCountdown, &QWidget::setVisible);
    connect(m_cancelCountdown, &QPushButton::clicked, m_pView, &CDownView::OnCancelCountdown);
    // Addresses that arrived from outside are said over the message pane for a while.
    connect(m_pView, &CDownView::ArrivalSaid, this,
        [this](const QString &text) { statusBar()->showMessage(text, kArrivalShownMs); });
    // A website that asked for a login: the Logins dialog for it is one press away, never a
    // box that takes the keys meant for another window.
    connect(m_pView, &CDownView::LoginAsked, this, [this](const QString &site) {
        m_strLoginSite = site;
        m_offerLogin->setAccessibleName(QStringLiteral("Add a login for ") + site);
        m_offerLogin->setToolTip(site);
        m_offerLogin->setVisible(!site.isEmpty());
    });
    connect(m_offerLogin, &QPushButton::clicked, this, [this] {
        m_offerLogin->setVisible(false);
        emit LoginsAskedFor(m_strLoginSite);
    });

    const int chrome = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    resize(m_pView->width(), m_pView->height() + chrome);

    // A link dragged from a browser onto any part of the window goes into the download list.
    new LinkDropTarget(*this,
        [this](const std::vector<std::string> &links) { m_pView->TakeAddresses(links, this); });

    WindowPlacement placement;
    if (LoadWindowPlacement(placement))
        SetWindowPlacement(placement);
    return true;
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    m_panes[0] = new QLabel(ToQt(ResourceString(kIdsIdleMessage)), bar);
    // The message names files and hosts: their text is never read as markup.
    m_panes[0]->setTextFormat(Qt::PlainText);
    bar->addWidget(m_panes[0], 1);
    m_cancelCountdown = new QPushButton(QStringLiteral("Cancel"), bar);
    m_cancelCountdown->setAccessibleName(QStringLiteral("Cancel the countdown"));
    m_cancelCountdown->setVisible(false);
    bar->addWidget(m_cancelCountdown);
    m_offerLogin = new QPushButton(QStringLiteral("Add a Login for This Site"), bar);
    m_offerLogin->setVisible(false);
    bar->addWidget(m_offerLogin);
    m_armedPane = new QLabel(bar);
    m_armedPane->setTextFormat(Qt::PlainText);
    m_armedPane->setAccessibleName(QStringLiteral("Armed"));
    bar->addWidget(m_armedPane);
    for (int i = 0; i < 3; ++i) {
        auto *pane = new QLabel(QString::fromLatin1(kIndicatorTexts[i]), bar);
        pane->setTextFormat(Qt::PlainText);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setMinimumWidth(pane->sizeHint().width() + pane->fontMetrics().averageCharWidth());
        pane->setAccessibleName(QString::fromLatin1(kIndicatorNames[i]));
        bar->addPermanentWidget(pane);
        m_panes[i + 1] = pane;
    }
    if (m_lockKeys) {
        m_lockKeys->OnChange([this] { UpdateIndicators(); });
        UpdateIndicators();
    }
}

void CMainFrame::UpdateIndicators()
{
    LockKeyState::Locks locks;
    if (!m_lockKeys || !m_lockKeys->Read(locks))
        return;
    const bool on[] = {locks.caps, locks.num, locks.scroll};
    for (int i = 0; i < 3; ++i) {
        QLabel &pane = *m_panes[i + 1];
        pane.setText(on[i] ? QString::fromLatin1(kIndicatorTexts[i]) : QString());
        const QString name = QString::fromLatin1(kIndicatorNames[i])
            + (on[i] ? QStringLiteral(" on") : QStringLiteral(" off"));
        if (pane.accessibleName() != name)
            pane.setAccessibleName(name);
    }
}

void CMainFrame::Present(const StartActivation &activation)
{
    // Under Wayland the toolkit hands this token to the compositor with the next activation.
    if (!activation.activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activation.activationToken.toUtf8());
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    ActivateForStart(*this, activation.startupId);
}

QAction *CMainFrame::CommandAction(int command) const
{
    const auto found = m_commands.find(command);
    return found == m_commands.end() ? nullptr : found->second;
}

QLabel *CMainFrame::StatusPane(int index) const
{
    return index >= 0 && index < 4 ? m_panes[index] : nullptr;
}

bool CMainFrame::LoadWindowPlacement(WindowPlacement &placement) const
{
    const std::string text =
        m_settings.ReadString(SettingsKeys::kSectionSettings, SettingsKeys::kWindowPos);
    if (text.empty())
        return false;
    return ParseWindowPlacement(text, placement);
}

void CMainFrame::SaveWindowPlacement(const WindowPlacement &placement)
{
    m_settings.WriteString(
        SettingsKeys::kSectionSettings, SettingsKeys::kWindowPos, FormatWindowPlacement(placement));
}

bool CMainFrame::GetWindowPlacement(WindowPlacement &placement) const
{
    const QRect normal = normalGeometry();
    if (!normal.isValid())
        return false;
    placement = WindowPlacement {};
    if (isMinimized())
        placement.showCmd = WindowPlacement::kShowMinimized;
    else if (isMaximized())
        placement.showCmd = WindowPlacement::kShowMaximized;
    else
        placement.showCmd = WindowPlacement::kShowNormal;
    if (windowState() & Qt::WindowMaximized)
        placement.flags = WindowPlacement::kRestoreToMaximized;
    placement.left = normal.left();
    placement.top = normal.top();
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    return true;
}

void CMainFrame::SetWindowPlacement(const WindowPlacement &placement)
{
    // The positions of the minimised and maximised window are the window manager's here.
    const QRect normal(placement.left, placement.top, placement.right - placement.left,
        placement.bottom - placement.top);
    setGeometry(OnSomeScreen(normal));
    Qt::WindowStates state = Qt::WindowNoState;
    switch (placement.showCmd) {
    case WindowPlacement::kShowMaximized:
        state = Qt::WindowMaximized;
        break;
    case WindowPlacement::kShowMinimized:
        state = Qt::WindowMinimized;
        if (placement.flags & WindowPlacement::kRestoreToMaximized)
            state |= Qt::WindowMaximized;
        break;
    default:
        break;
    }
    setWindowState(state);
}

void CMainFrame::Quit()
{
    m_bQuitting = true;
    close();
    m_bQuitting = false;
}

bool CMainFrame::HideInPanel()
{
    if (!m_bInPanel || m_bQuitting || !m_pView)
        return false;
    const DownloadList &list = m_pView->List().List();
    if (!list.Loaded() && list.CountWaiting() == 0)
        return false;
    using namespace SettingsKeys;
    if (!IsSwitchOn(m_settings.ReadString(kSectionSettings, kKeepInPanel))) {
        if (m_messages.Show(this, QString::fromUtf8(kKeepInPanelQuestion), MessageButtons::YesNo)
            != MessageAnswer::Yes)
            return false;
        m_settings.WriteString(kSectionSettings, kKeepInPanel, std::string(kSwitchOn));
    }
    hide();
    return true;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (HideInPanel()) {
        event->ignore();
        return;
    }
    const std::string question =
        ExitQuestion(m_pView ? ExitStateOf(m_pView->List(), m_pView->GetDocument()) : ExitState {});
    if (m_messages.Show(this, QString::fromStdString(question), MessageButtons::OkCancel)
        != MessageAnswer::Ok) {
        event->ignore();
        return;
    }
    // Only this exit cancels a job accepted on the form; the list's entries stay for the next
    // start.
    if (m_pView)
        m_pView->List().OnConfirmedExit();
    WindowPlacement placement;
    if (GetWindowPlacement(placement)) {
        placement.flags = isMaximized() ? WindowPlacement::kRestoreToMaximized : 0;
        SaveWindowPlacement(placement);
    }
    event->accept();
    emit Closed();
}

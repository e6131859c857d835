#include "addressbook/windows/LinkDropTarget.h"

#include "addressbook/IncomingAddresses.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// A link is copied, never moved away from where it was dragged from.
void AcceptAsCopy(QDropEvent &event)
{
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

} // namespace

LinkDropTarget::LinkDropTarget(
    QWidget &window, std::function<void(std::vector<std::string>)> onLinks)
    : QObject(&window)
    , m_onLinks(std::move(onLinks))
{
    window.setAcceptDrops(true);
    Cover(window);
}

void LinkDropTarget::Cover(QWidget &widget)
{
    widget.installEventFilter(this);
    for (QWidget *child : widget.findChildren<QWidget *>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
}

std::vector<std::string> LinkDropTarget::LinksIn(const QMimeData &data)
{
    if (data.hasFormat(kUriList))
        return AddressesInUriList(data.data(kUriList).toStdString());
    if (data.hasText())
        return AddressesInText(data.text().toStdString());
    return {};
}

bool LinkDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto &drag = static_cast<QDragMoveEvent &>(*event);
        if (drag.mimeData() && !LinksIn(*drag.mimeData()).empty())
            AcceptAsCopy(drag);
        else
            drag.ignore();
        return true;
    }
    case QEvent::Drop: {
        auto &drop = static_cast<QDropEvent &>(*event);
        std::vector<std::string> links =
            drop.mimeData() ? LinksIn(*drop.mimeData()) : std::vector<std::string> {};
        if (links.empty()) {
            drop.ignore();
            return true;
        }
        AcceptAsCopy(drop);
        // After the drop has ended: a full page's message must not hold up the dragging
        // program.
        QMetaObject::invokeMethod(
            this, [this, links = std::move(links)] { m_onLinks(links); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

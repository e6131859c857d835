#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

// Makes a window one target for dropped links: the window itself and every control in it that
// would take a drop of its own (an edit box takes text). A drag that carries download addresses
// (a text/uri-list, or plain text with such addresses among its words) is accepted as a copy,
// anything else refused, which the pointer shows; a drop hands its addresses, in order, to
// `onLinks`, once the drop has ended. It lives as long as the window. User-interface thread.
class LinkDropTarget final : public QObject
{
    Q_OBJECT

public:
    LinkDropTarget(QWidget &window, std::function<void(std::vector<std::string>)> onLinks);

    // Also covers the controls made inside the window later on.
    void Cover(QWidget &widget);

    // The download addresses a drag carries: the list's when it has a text/uri-list, else its
    // plain text's.
    static std::vector<std::string> LinksIn(const QMimeData &data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(std::vector<std::string>)> m_onLinks;
};

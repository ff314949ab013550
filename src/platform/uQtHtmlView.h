// The HTML view on Qt WebEngine. It shows local files only: every request that is not for a local file is
// blocked before it leaves the process, links never navigate, and clicks are reported through a channel that
// the page's own scripts cannot reach. Built into the module the page window loads on first use.
#pragma once

#include "platform/uHtmlView.h"

#include <QObject>
#include <QString>

namespace kv {

// Receives the clicks that the view's script reports from the page.
class THtmlClickSink : public QObject {
  Q_OBJECT
public:
  explicit THtmlClickSink(std::function<void(const QString&)> receive) : FReceive(std::move(receive)) {}
  Q_INVOKABLE void click(const QString& json) { FReceive(json); }

private:
  std::function<void(const QString&)> FReceive;
};

std::unique_ptr<IHtmlView> MakeQtHtmlView(QWidget* parent);

} // namespace kv

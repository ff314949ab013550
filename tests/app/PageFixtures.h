// What the page tests share: the browser behind a page window, scripts run in its page, and the wait for a
// page to be prepared.
#pragma once

#include "app/ufrmHTML.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace kvapptest {

inline QWebEngineView* WebView(kv::TfrmHTML& page) {
  return qobject_cast<QWebEngineView*>(&page.View().Widget());
}

// Runs a script in the page and waits for its result.
inline QVariant Script(kv::TfrmHTML& page, const QString& script) {
  QVariant result;
  bool done = false;
  WebView(page)->page()->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  QElapsedTimer waited;
  waited.start();
  while (!done && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return result;
}

inline QString BodyText(kv::TfrmHTML& page) {
  return Script(page, "document.body ? document.body.innerText : ''").toString();
}

inline bool WaitPrepared(kv::TfrmHTML& page, int count) {
  QElapsedTimer waited;
  waited.start();
  while (page.PreparedCount() < count && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return page.PreparedCount() >= count;
}

} // namespace kvapptest

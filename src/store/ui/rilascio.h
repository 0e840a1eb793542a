#pragma once
// Closing a view (a list, a grid) from one of its own signals: Qt still
// uses the view once the slot returns (a double click goes on to emit
// activated() and to take the release), so it cannot be deleted there.
#include <QWidget>
#include <utility>

namespace qz {

// Hides the view and clears the window's pointer at once (the window sees
// it closed); the view itself is deleted once the current event is over.
template <class T>
void rilasciaVista(T*& vista)
{
    T* v = std::exchange(vista, nullptr);
    if (!v)
        return;
    v->hide();
    v->deleteLater();
}

} // namespace qz

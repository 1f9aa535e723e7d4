#pragma once
// A stand-in page for a screen that is not built yet: it shows the screen's title and
// the arguments the route gives it. Its object name is the screen's type name.

#include "app/router/rutas.h"

#include <QWidget>

namespace qx {

class PantallaProvisional : public QWidget {
    Q_OBJECT
public:
    explicit PantallaProvisional(const PaginaRuta &pagina, QWidget *parent = nullptr);
    const QString &titulo() const { return titulo_; }
    const PaginaRuta &pagina() const { return pagina_; }

    // The Spanish title of a screen type ("TicketsScreen" → "Tickets").
    static QString tituloDe(const QString &pantalla);

private:
    PaginaRuta pagina_;
    QString titulo_;
};

}  // namespace qx

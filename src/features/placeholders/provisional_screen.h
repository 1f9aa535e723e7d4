#pragma once
// The page of a screen that is not built yet: a bar with a back arrow and the screen's
// title, and in the middle the notice that it is not available yet with a "Volver"
// button. Its object name is the screen's type name.

#include "sesion/router/rutas.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qx {

class ProvisionalScreen : public QWidget {
    Q_OBJECT
public:
    static inline const char *const kAviso = "Esta pantalla aún no está disponible.";

    // `volver`: what both back buttons do (the router's way back).
    ProvisionalScreen(const PaginaRuta &pagina, std::function<void()> volver,
                      QWidget *parent = nullptr);
    const QString &titulo() const { return titulo_; }
    const PaginaRuta &pagina() const { return pagina_; }
    QAbstractButton *botonVolver() const { return boton_; }

    // The Spanish title of a screen type ("TicketsScreen" → "Tickets").
    static QString tituloDe(const QString &pantalla);

private:
    PaginaRuta pagina_;
    QString titulo_;
    QAbstractButton *boton_;
};

}  // namespace qx

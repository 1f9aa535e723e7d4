#pragma once
// The waiter screen's start view: the waiter chosen, the big buttons to the tables, the
// orders and the workshop, and leaving.

#include "features/comandero/comandero_screen.h"

#include <QFrame>
#include <QList>
#include <QProperty>
#include <QPushButton>

#include <functional>

namespace qx {

class InicioComanderoScreen : public QWidget {
    Q_OBJECT
public:
    explicit InicioComanderoScreen(ComanderoScreen &pantalla, QWidget *parent = nullptr);

private:
    void pintar();
    QFrame *bandaSinCamarero();
    QList<QPushButton *> botonesTaller(const QString &nombre, bool hay);
    QPushButton *botonGrande(const QString &nombre, const QString &glifo, const QString &titulo,
                             const QString &subtitulo, const QColor &color, bool activo,
                             std::function<void()> alTocar);

    ComanderoScreen &pantalla_;
    QWidget *cuerpo_ = nullptr;
    QPushButton *chip_ = nullptr;
    QAbstractButton *salir_ = nullptr;
    QPropertyNotifier subs_[3];
};

}  // namespace qx

#pragma once
// "/productos/familias": the company's product families with their colour and drawn icon,
// created, edited (name, colour, icon) and deleted here.

#include "sesion/contexto_app.h"
#include "shared/repositories/flujo_empresa.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace qx {

class DialogFamilia;

class FamiliasScreen : public QWidget {
    Q_OBJECT
public:
    explicit FamiliasScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~FamiliasScreen() override;

    DialogFamilia *abrirNueva();
    DialogFamilia *abrirEditar(const Familia &f);
    QCoro::Task<void> borrar(Familia f);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void pintar();
    QWidget *fila(const Familia &f);

    ContextoApp &app_;
    QVBoxLayout *lista_ = nullptr;
    QPushButton *nueva_ = nullptr;
    std::unique_ptr<FlujoEmpresa<std::vector<Familia>>> familias_;
    QPropertyNotifier sub_;
};

}  // namespace qx

#pragma once
// The versions of the program published in app_version (not company data).

#include "core/backend/backend.h"
#include "shared/models/app_version.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace qx {

class VersionRepository {
public:
    explicit VersionRepository(Backend &backend) : backend_(backend) {}

    // The newest published version; none when nothing is published. The read does not
    // need this object once it has started, so a caller may stop waiting for it (a
    // time limit) and go. A failed read reaches the caller.
    QCoro::Task<std::optional<AppVersion>> ultima();

private:
    Backend &backend_;
};

}  // namespace qx

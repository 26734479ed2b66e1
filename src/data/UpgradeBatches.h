#pragma once

#include <QString>
#include <functional>

// What runs after each committed batch of an opening's fills of an older file (the step's name),
// for tests that stop a start between two batches; empty: nothing.
namespace qv::data {
void setUpgradeBatchHook(std::function<void(const QString& step)> hook);
}  // namespace qv::data

#include "VelmError.h"

VelmError::VelmError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

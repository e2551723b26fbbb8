#pragma once

// An open window that shows the application log.
class IAppLogView
{
public:
    virtual ~IAppLogView() = default;
    // An entry was added: forget the remembered selection and re-read the item count.
    virtual void OnAppLogChanged() = 0;
    // The log is being destroyed (its owner goes away): let go of it.
    virtual void OnAppLogGone() {}
};

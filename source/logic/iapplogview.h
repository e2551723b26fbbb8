#pragma once

// An open window that shows the application log.
class IAppLogView
{
public:
    virtual ~IAppLogView() = default;
    // An entry was added: forget the remembered selection and re-read the item count.
    virtual void OnAppLogChanged() = 0;
};

/*
 * Lets a test attach and detach controllers, telling the added or removed listeners each time, and
 * records which controller the mode is given. The OnThread variants do their work on a second
 * thread but join it before returning, so a test can check the result at once.
 */
#include "editor/FakeJoystickMode.h"

#include <algorithm>
#include <thread>

using Zorvanta::Ref;

namespace kvtest {

void FakeGameController::SendOnThread(Zuruvove::Event e)
{
    std::thread([this, e] { Put(e); }).join();
}

void FakeControllerManager::AddControllerAddedListener(Listener* listener)
{
    mAdded.emplace_back(listener);
    // Controllers already attached are announced to the new listener at once. The loop runs over a
    // copy, so the listener may attach or detach others meanwhile.
    for (const auto& c : std::vector<Ref<Zuruvove::Controller>>(mAttached))
        (*listener)(c);
}

void FakeControllerManager::RemoveControllerAddedListener(Listener* listener)
{
    std::erase_if(mAdded, [&](const Ref<Listener>& l) { return l.get() == listener; });
}

void FakeControllerManager::AddControllerRemovedListener(Listener* listener) { mRemoved.emplace_back(listener); }

void FakeControllerManager::RemoveControllerRemovedListener(Listener* listener)
{
    std::erase_if(mRemoved, [&](const Ref<Listener>& l) { return l.get() == listener; });
}

void FakeControllerManager::Attach(Ref<Zuruvove::Controller> c)
{
    mAttached.push_back(c);
    for (const auto& l : std::vector<Ref<Listener>>(mAdded))
        (*l)(c);
}

void FakeControllerManager::Detach(Zuruvove::Controller* c)
{
    // Keeps the controller alive through the calls below, even if the list held the last other
    // reference.
    Ref<Zuruvove::Controller> gone(c);
    std::erase_if(mAttached, [&](const Ref<Zuruvove::Controller>& a) { return a.get() == c; });
    for (const auto& l : std::vector<Ref<Listener>>(mRemoved))
        (*l)(gone);
}

void FakeControllerManager::AttachOnThread(Ref<Zuruvove::Controller> c)
{
    std::thread([this, c] { Attach(c); }).join();
}

void FakeControllerManager::DetachOnThread(Zuruvove::Controller* c)
{
    std::thread([this, c] { Detach(c); }).join();
}

void FakeJoystickMode::SetController(Ref<Zuruvove::Controller> controller)
{
    // Noted even when acceptChoices is false and current stays as it was; "-" stands for a null
    // controller.
    choices.push_back(controller ? std::string(controller->GetName().c_str()) : std::string("-"));
    if (acceptChoices)
        current = controller;
}

} // namespace kvtest

#include "engine/action/action_manager.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/action/action.h"

namespace mt {

namespace {

// One target's actions. During an update removed actions leave a null slot (the loop indexes the
// vector and must not see it shift); slots and emptied entries are compacted once the frame's
// pass is over.
struct Entry {
    Node* target = nullptr;        // null once every action was removed during an update
    std::vector<Action*> actions;  // retained
    bool paused = false;
};

}  // namespace

struct ActionManager::Impl {
    std::vector<Entry*> entries;  // in the order targets first got an action
    std::unordered_map<const Node*, Entry*> byTarget;
    std::vector<Entry*> spare;  // emptied entries kept for reuse
    bool updating = false;
    bool needsCompaction = false;

    Entry* find(const Node* target) const {
        auto it = byTarget.find(target);
        return it == byTarget.end() ? nullptr : it->second;
    }

    // Takes the action at `index` out of `entry`, then stops and releases it.
    void removeAt(Entry* entry, size_t index) {
        Action* action = entry->actions[index];
        if (updating) {
            entry->actions[index] = nullptr;
            needsCompaction = true;
        } else {
            entry->actions.erase(entry->actions.begin() + static_cast<std::ptrdiff_t>(index));
            if (entry->actions.empty()) dropEntry(entry);
        }
        action->stop();
        action->release();
    }

    void dropEntry(Entry* entry) {
        byTarget.erase(entry->target);
        entries.erase(std::find(entries.begin(), entries.end(), entry));
        recycle(entry);
    }

    void recycle(Entry* entry) {
        entry->target = nullptr;
        entry->actions.clear();
        entry->paused = false;
        spare.push_back(entry);
    }

    void compact() {
        needsCompaction = false;
        size_t kept = 0;
        for (Entry* entry : entries) {
            auto& list = entry->actions;
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
            if (list.empty()) {
                if (entry->target) byTarget.erase(entry->target);
                recycle(entry);
            } else {
                entries[kept++] = entry;
            }
        }
        entries.resize(kept);
    }
};

ActionManager& ActionManager::instance() {
    // Never destroyed: nodes still alive at exit may remove their actions late.
    static ActionManager* manager = new ActionManager();
    return *manager;
}

ActionManager::ActionManager() : impl_(new Impl) {}

ActionManager::~ActionManager() {
    removeAllActions();
    for (Entry* entry : impl_->spare) delete entry;
    delete impl_;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* entry = impl_->find(target);
    if (!entry) {
        if (impl_->spare.empty()) {
            entry = new Entry;
        } else {
            entry = impl_->spare.back();
            impl_->spare.pop_back();
        }
        entry->target = target;
        entry->paused = paused;
        impl_->entries.push_back(entry);
        impl_->byTarget.emplace(target, entry);
    }
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* entry = impl_->find(action->getOriginalTarget());
    if (!entry) return;
    auto& list = entry->actions;
    auto it = std::find(list.begin(), list.end(), action);
    if (it != list.end()) impl_->removeAt(entry, static_cast<size_t>(it - list.begin()));
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = impl_->find(target);
    if (!entry) return;
    // Detach the entry first: stopping an action may free the target, and a new node at the
    // same address must get an entry of its own.
    impl_->byTarget.erase(target);
    std::vector<Action*> actions;
    actions.swap(entry->actions);
    if (impl_->updating) {
        entry->target = nullptr;
        impl_->needsCompaction = true;
    } else {
        impl_->entries.erase(std::find(impl_->entries.begin(), impl_->entries.end(), entry));
        impl_->recycle(entry);
    }
    for (Action* action : actions) {
        if (!action) continue;
        action->stop();
        action->release();
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = impl_->find(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        Action* action = entry->actions[i];
        if (action && action->getTag() == tag) {
            impl_->removeAt(entry, i);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = impl_->find(target);
    if (!entry) return nullptr;
    for (Action* action : entry->actions)
        if (action && action->getTag() == tag) return action;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = impl_->find(target);
    if (!entry) return 0;
    return static_cast<size_t>(
        std::count_if(entry->actions.begin(), entry->actions.end(), [](Action* a) { return a; }));
}

void ActionManager::forEachActionOf(const Node* target, const std::function<void(const Action&)>& fn) const {
    Entry* entry = impl_->find(target);
    if (!entry) return;
    for (Action* action : entry->actions)
        if (action) fn(*action);
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = impl_->find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = impl_->find(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    Impl& m = *impl_;
    m.updating = true;
    // Targets and actions added during this pass start with the next frame: only what existed
    // when the frame began is stepped.
    const size_t targetCount = m.entries.size();
    for (size_t i = 0; i < targetCount; ++i) {
        Entry* entry = m.entries[i];
        const size_t actionCount = entry->actions.size();
        for (size_t k = 0; k < actionCount; ++k) {
            if (!entry->target || entry->paused) break;
            Action* action = entry->actions[k];
            if (!action) continue;
            // The step may remove this action (and free its target); keep it alive until done.
            action->retain();
            action->step(dt);
            if (action->isDone() && !action->isStopped() && entry->target && entry->actions[k] == action)
                m.removeAt(entry, k);
            action->release();
        }
    }
    m.updating = false;
    if (m.needsCompaction) m.compact();
}

void ActionManager::removeAllActions() {
    // By target, through the one removal path that is safe during an update too.
    std::vector<Node*> targets;
    for (Entry* entry : impl_->entries)
        if (entry->target) targets.push_back(entry->target);
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

}  // namespace mt

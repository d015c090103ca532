// Instant actions: run once, when reached (a sequence reaching their place, or their first step).
#pragma once

#include <functional>

#include "engine/action/action.h"
#include "engine/core/math.h"

namespace mt {

class ActionInstant : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    // Runs the action and hands the whole dt back.
    float step(float dt) override;
    // Runs the action unless it already ran since it started.
    void update(float t) override;
    // Not reached before its own start (an ease may ask for a moment slightly before it).
    void updateAt(double seconds) override;
    ActionInstant* clone() const override = 0;

  protected:
    ActionInstant() = default;
    virtual void execute() = 0;

  private:
    bool fired_ = false;
};

// Calls a function (the game's "call step").
class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> function);
    CallFunc* clone() const override;

  private:
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}
    void execute() override;
    std::function<void()> function_;
};

class Show : public ActionInstant {
  public:
    unsigned motion() const override { return kLooks; }
    static Show* create();
    Show* clone() const override { return create(); }

  private:
    void execute() override;
};

class Hide : public ActionInstant {
  public:
    unsigned motion() const override { return kLooks; }
    static Hide* create();
    Hide* clone() const override { return create(); }

  private:
    void execute() override;
};

// Puts the target at a position.
class Place : public ActionInstant {
  public:
    unsigned motion() const override { return kMovesX | kMovesY; }
    static Place* create(const Vec2& position);
    Place* clone() const override { return create(position_); }

  private:
    explicit Place(const Vec2& position) : position_(position) {}
    void execute() override;
    Vec2 position_;
};

}  // namespace mt

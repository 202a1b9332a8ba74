/*
 * Names the kernel tests' fixture, which adds nothing to `DriveFixture`.
 */
#pragma once
#include "platform/testing/drive_fixture.h"

class KernelFixture : public DriveFixture {};

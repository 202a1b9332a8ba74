/*
 * Gives the DOS tests a fixture of their own, adding nothing to DriveFixture.
 */
#pragma once
#include "platform/testing/drive_fixture.h"

class DosFixture : public DriveFixture {};

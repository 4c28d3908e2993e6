<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-3 -1"/>
      <Point pos="3 -1"/>
      <Point pos="3 1"/>
      <Point pos="-3 1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/slider_block.sprite" pos="0 0" angle="0" gridSize="6 2"/>
  </Sprites>
  <DefaultProperties>
    <Property name="FluidsCollide" value="1"/>
    <Property name="MotorOn" value="1"/>
    <Property name="MotorPingPong" value="1"/>
    <Property name="PathPos0" value="0 0"/>
    <Property name="PathPos1" value="10 0"/>
    <Property name="MotorMoveSpeed" value="4"/>
    <Property name="MotorEase" value="both"/>
    <Property name="MotorWaitTime" value="0.5"/>
  </DefaultProperties>
</InteractiveObject>

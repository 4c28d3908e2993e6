<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2.5 -1.5"/>
      <Point pos="2.5 -1.5"/>
      <Point pos="2.5 1.5"/>
      <Point pos="-2.5 1.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/switch_momentary.sprite" pos="0 0" angle="0" gridSize="5 3" sizeRefAnim="IDLE"/>
    <Sprite filename="/Sprites/switch_button.sprite" pos="-4 0" angle="0" gridSize="1.5 1"/>
    <Sprite filename="/Sprites/switch_button.sprite" pos="4 0" angle="0" gridSize="1.5 1"/>
    <Sprite filename="/Sprites/switch_gear.sprite" pos="0 0" angle="0" gridSize="1.6 1.6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SwitchType" value="momentary"/>
    <Property name="Button0" value="1"/>
    <Property name="Button1" value="2"/>
    <Property name="GearIndex" value="3"/>
    <Property name="MomentaryTimeout" value="0.5"/>
  </DefaultProperties>
</InteractiveObject>
